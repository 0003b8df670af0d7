#include "platform/book/formula/Locale.h"

#include <langinfo.h>
#include <locale.h>

namespace gridmont {

Locale Locale::fromEnvironment() {
    Locale result;
    // newlocale reads LC_ALL / LC_NUMERIC / LANG without touching the
    // process-wide C locale, which printf and strtod keep using.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
        const char* radix = nl_langinfo_l(RADIXCHAR, loc);
        if (radix && radix[0] && !radix[1]) result.decimalSeparator = radix[0];
        freelocale(loc);
    }
    result.listSeparator = result.decimalSeparator == ',' ? ';' : ',';
    return result;
}

namespace {
Locale& storage() {
    static Locale locale = Locale::fromEnvironment();
    return locale;
}
}  // namespace

const Locale& currentLocale() { return storage(); }

void setLocale(const Locale& locale) { storage() = locale; }

}  // namespace gridmont
