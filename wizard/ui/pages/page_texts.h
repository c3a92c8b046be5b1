// What the wizard's pages share: texts of the resource library (lower-cased where a page names
// a choice inside a sentence), the page's title and description, the status display beside the
// pages, and the application's current driver.
#ifndef WIZARD_UI_PAGES_PAGE_TEXTS_H_
#define WIZARD_UI_PAGES_PAGE_TEXTS_H_

#include <string>

#include "platform/win/types.h"
#include "wizard/driver/kyv_engine_driver.h"

class GrellPage;

namespace page_texts {

// The product name, string 8000.
inline constexpr win::UINT kAppName = 8000;
inline constexpr win::UINT kRealTime = 8001;
inline constexpr win::UINT kDeferred = 8002;
inline constexpr win::UINT kTypical = 8003;
inline constexpr win::UINT kCustom = 8004;
inline constexpr win::UINT kNotApplicable = 1105;
// Page texts are drawn at this weight and size.
inline constexpr int kTextWeight = 400;
inline constexpr int kTextPoints = 10;

// String `id` in lower case.
std::string Lower(win::UINT id);
void SetTitle(GrellPage& page, win::UINT id);
void SetDescription(GrellPage& page, const std::string& text);
// Sets a value row of the status display; marks a label row.
void SetStatusText(int row, win::UINT id);
void MarkStatusRow(int row);
// Enables or disables one of the page's own buttons.
void EnableButton(GrellPage& page, int id, bool enable);

// The application's current driver; none without an application.
KYVEngineDriverPtr CurrentDriver();
// Whether the request the driver just sent was answered without an error; otherwise shows
// string `failure` (a warning) with the system's text of the engine's error for its %s.
bool CheckAnswer(const KYVEngineDriverPtr& driver,
                 const KYVEngineRequestPackagePtr& request,
                 bool sent,
                 win::UINT failure);

}  // namespace page_texts

#endif  // WIZARD_UI_PAGES_PAGE_TEXTS_H_
