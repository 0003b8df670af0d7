#include "export/ExportStyle.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace gridmont::gridexport {

namespace {

// The process-wide list of style managers by name.
struct ManagerList {
    std::mutex mutex;
    std::vector<TcxExportStyleManager*> managers;
};
ManagerList& managerList() {
    static ManagerList list;
    return list;
}

}  // namespace

void TcxExportCellStyle::setFontName(std::string_view name) {
    std::size_t n = std::min(name.size(), sizeof FontName - 1);
    // Never end inside a UTF-8 sequence: back up to the start of a character.
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    std::memset(FontName, 0, sizeof FontName);
    std::memcpy(FontName, name.data(), n);
}

std::string_view TcxExportCellStyle::fontName() const {
    return {FontName, static_cast<std::size_t>(std::find(FontName, FontName + sizeof FontName, '\0') - FontName)};
}

std::uint32_t StyleChecksum(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < size; ++i) h = ((h << 5) | (h >> 27)) ^ p[i];
    return h;
}

std::uint32_t StyleChecksum(const TcxExportCellStyle& style) { return StyleChecksum(&style, kStyleFieldBytes); }

bool sameStyle(const TcxExportCellStyle& a, const TcxExportCellStyle& b) {
    return std::memcmp(&a, &b, kStyleFieldBytes) == 0;
}

const TcxExportCellStyle& defaultExportCellStyle() {
    static const TcxExportCellStyle style = [] {
        TcxExportCellStyle s;
        s.AlignText = TcxAlignText::Center;
        s.setFontName("Tahoma");
        s.FontStyle = 0;
        s.FontColor = kSystemColors.buttonText;
        s.FontSize = 8;
        s.FontCharset = 0;
        for (auto& b : s.Borders) b = {0, 1, kSystemColors.buttonShadow};
        s.BrushStyle = TcxBrushStyle::Solid;
        s.BrushBkColor = kSystemColors.window;
        s.BrushFgColor = 0;
        s.StyleChecksum = StyleChecksum(s);
        return s;
    }();
    return style;
}

TcxExportStyleManager* TcxExportStyleManager::AcquireStyleManager(const std::u16string& name) {
    ManagerList& list = managerList();
    std::lock_guard lock(list.mutex);
    for (TcxExportStyleManager* m : list.managers)
        if (m->name_ == name) {
            m->AddStyle(defaultExportCellStyle());
            ++m->refCount_;
            return m;
        }
    auto* m = new TcxExportStyleManager(name);
    list.managers.push_back(m);
    return m;
}

void TcxExportStyleManager::ReleaseStyleManager(TcxExportStyleManager* manager) {
    if (!manager) return;
    ManagerList& list = managerList();
    std::lock_guard lock(list.mutex);
    if (--manager->refCount_ > 0) return;
    std::erase(list.managers, manager);
    delete manager;
}

int TcxExportStyleManager::AddStyle(const TcxExportCellStyle& style) {
    TcxExportCellStyle copy = style;
    copy.StyleChecksum = StyleChecksum(copy);
    const auto [first, last] = byChecksum_.equal_range(copy.StyleChecksum);
    // Equal styles are stored once, so the first match is the only one.
    for (auto it = first; it != last; ++it)
        if (sameStyle(styles_[static_cast<std::size_t>(it->second)], copy)) return it->second;
    const int index = static_cast<int>(styles_.size());
    styles_.push_back(copy);
    byChecksum_.emplace(copy.StyleChecksum, index);
    return index;
}

std::optional<TcxExportCellStyle> TcxExportStyleManager::StyleByIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= styles_.size()) return std::nullopt;
    return styles_[static_cast<std::size_t>(index)];
}

}  // namespace gridmont::gridexport
