// A process-wide counter held by a static library, for the test that each shared library linking
// it keeps its own copy.
#ifndef PLATFORM_WIN_TESTS_MODULES_SINGLETON_SINGLETON_H_
#define PLATFORM_WIN_TESTS_MODULES_SINGLETON_SINGLETON_H_

namespace win_test {

int& SingletonCounter();

}  // namespace win_test

#endif  // PLATFORM_WIN_TESTS_MODULES_SINGLETON_SINGLETON_H_
