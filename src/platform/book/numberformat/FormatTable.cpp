/*
 * Keeps a book's defined format codes in a vector sorted by index, beside a vector of compiled
 * formats filled on first use. Lookups binary-search the entries and fall back to the built-in
 * codes. The two vectors must keep the same length and order, so define() inserts into both at one
 * position. Display lookups ignore any code defined for 14 or 22 and share the built-in
 * compilations across books.
 */
#include "platform/book/numberformat/FormatTable.h"

#include <algorithm>
#include <array>

namespace gridmont {

namespace {

// The built-in formats, compiled once for every book.
const FormatCode& builtinDisplay(std::uint16_t index) {
    // One slot past the last built-in holds "General", so every larger index lands there.
    static const auto codes = [] {
        std::array<std::unique_ptr<FormatCode>, kLastBuiltinFormat + 2> all;
        for (std::uint16_t i = 0; i <= kLastBuiltinFormat; ++i)
            all[i] = std::make_unique<FormatCode>(builtinDisplayCode(i));
        all.back() = std::make_unique<FormatCode>("General");
        return all;
    }();
    return *codes[std::min<std::size_t>(index, codes.size() - 1)];
}

}  // namespace

NumberFormatTable::NumberFormatTable() { reset(); }

void NumberFormatTable::reset() {
    clear();
    define(kFormatShortDate, "dd/mm/yy");
    define(kFormatLongDate, "dd\\.mmmm\\.yy");
}

void NumberFormatTable::clear() {
    entries_.clear();
    compiled_.clear();
}

void NumberFormatTable::define(std::uint16_t index, std::string code) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), index,
                               [](const Entry& e, std::uint16_t i) { return e.index < i; });
    const auto at = it - entries_.begin();
    if (it != entries_.end() && it->index == index) {
        it->code = std::move(code);
        // Replacing a code drops its compiled form, so display() compiles the new code on its next
        // call.
        compiled_[static_cast<std::size_t>(at)].reset();
        return;
    }
    entries_.insert(it, Entry{index, std::move(code)});
    compiled_.insert(compiled_.begin() + at, nullptr);
}

const NumberFormatTable::Entry* NumberFormatTable::find(std::uint16_t index) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), index,
                               [](const Entry& e, std::uint16_t i) { return e.index < i; });
    return it != entries_.end() && it->index == index ? &*it : nullptr;
}

std::string_view NumberFormatTable::code(std::uint16_t index) const {
    if (const Entry* e = find(index)) return e->code;
    if (index <= kLastBuiltinFormat && !builtinFormatString(index).empty()) return builtinFormatString(index);
    return "General";
}

std::string_view NumberFormatTable::displayCode(std::uint16_t index) const {
    const Entry* e = index == 14 || index == 22 ? nullptr : find(index);
    if (e) return e->code;
    return index <= kLastBuiltinFormat ? builtinDisplayCode(index) : "General";
}

const FormatCode& NumberFormatTable::display(std::uint16_t index) const {
    const Entry* e = index == 14 || index == 22 ? nullptr : find(index);
    if (!e) return builtinDisplay(index <= kLastBuiltinFormat ? index : kLastBuiltinFormat + 1);
    // e points into entries_, so its offset is the matching position in compiled_.
    auto& slot = compiled_[static_cast<std::size_t>(e - entries_.data())];
    if (!slot) slot = std::make_unique<FormatCode>(e->code);
    return *slot;
}

std::uint16_t NumberFormatTable::indexOf(std::string_view code) {
    // A built-in matches only where no record redefines its index, because that index then shows
    // another code.
    for (std::uint16_t i = 0; i <= kLastBuiltinFormat; ++i)
        if (!find(i) && builtinFormatString(i) == code) return i;
    for (const Entry& e : entries_)
        if (e.code == code) return e.index;
    // The entries are sorted, so one pass finds the first gap: with 164 and 165 defined, index
    // goes 164, 165, then 166. It is an int so that counting past 0xFFFF cannot wrap.
    int index = kFirstCustomFormat;
    for (const Entry& e : entries_)
        if (e.index == index) ++index;
    if (index > 0xFFFF) return kFormatGeneral;  // every index taken (only a crafted file does that)
    define(static_cast<std::uint16_t>(index), std::string(code));
    return static_cast<std::uint16_t>(index);
}

}  // namespace gridmont
