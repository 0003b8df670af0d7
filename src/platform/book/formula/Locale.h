// The decimal and list separators of the user's locale. One setting serves
// the formula parser and printer, the book's typed input and the reader's
// token decoder. It starts from the environment (LC_ALL, LC_NUMERIC, LANG)
// and can be overridden; tests pin it with ScopedLocale.
#pragma once

namespace gridmont {

struct Locale {
    char decimalSeparator = '.';
    char listSeparator = ',';
    // The thousands separator where it is not the one groupSeparator()
    // derives: ' ' (French, Russian, ...) or '\'' (Swiss); 0 derives it.
    char thousandsSeparator = 0;

    // The separator of function arguments and the text of the union
    // operator: the list separator, or ';' when it equals the decimal
    // separator.
    char argumentSeparator() const { return listSeparator == decimalSeparator ? ';' : listSeparator; }

    // The thousands separator numbers are grouped with: '.' where the
    // decimal separator is ',' and ',' otherwise, unless set.
    char groupSeparator() const {
        if (thousandsSeparator) return thousandsSeparator;
        return decimalSeparator == ',' ? '.' : ',';
    }

    // The separators of the environment's numeric locale. The list separator
    // is ';' where the decimal separator is ',' and ',' otherwise.
    static Locale fromEnvironment();

    friend bool operator==(const Locale&, const Locale&) = default;
};

// The current setting (from the environment until setLocale is called).
const Locale& currentLocale();
void setLocale(const Locale& locale);

// Pins the setting for a scope and restores the previous one afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const Locale& locale) : saved_(currentLocale()) { setLocale(locale); }
    ~ScopedLocale() { setLocale(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    Locale saved_;
};

}  // namespace gridmont
