/*
 * Lets the listed error codes through and folds the rest into -1: 13 stays 13, 14 becomes -1.
 */
#include "wizard/driver/kyv_driver_error.h"

std::int32_t ErrorTranslator::Translate(const KYVDriverError& error) const {
  switch (error.GetCode()) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
      return error.GetCode();
    default:
      return -1;
  }
}
