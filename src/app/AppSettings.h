// The few settings of the shell. Nothing is stored between runs: each value
// is built in and some may be overridden from the environment.
#pragma once

#include <QString>

namespace gridmont::app {

// The application's title: the caption of the general error report.
QString applicationTitle();

// The main window's caption.
QString mainCaption();

// The product web site opened by the Help menu's site item: the value of
// GRIDMONT_SITE_URL when set and not empty, otherwise the built-in address.
QString siteAddress();
inline constexpr const char* kSiteAddressVariable = "GRIDMONT_SITE_URL";
inline constexpr const char* kDefaultSiteAddress = "https://gridmont.org/";

// The user manual beside the running executable (manual/index.html).
QString manualPath();

}  // namespace gridmont::app
