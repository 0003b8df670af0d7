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

// The user manual's index.html: beside the running executable in a build
// folder, or in the installation's documentation folder (see
// common/Installation.h); when neither exists, the copy built into the
// program (":/manual/index.html"), so Help always has a manual to show.
QString manualPath();

}  // namespace gridmont::app
