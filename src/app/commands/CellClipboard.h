// Where copied cells go. The program uses the system clipboard: the cells as
// tab-separated text (rows ended by CR LF) for other applications, beside our
// own format (kClipboardCellsMime) that keeps values, formulas and styles.
#pragma once

#include "platform/book/Book.h"

namespace gridmont::app {

class CellClipboard {
public:
    virtual ~CellClipboard() = default;
    // Replaces the clipboard's contents with the copied cells.
    virtual void put(const TcxClipboardData& data) = 0;
    // What a paste takes: our own format when present (with the text beside
    // it), else the text only; empty when the clipboard holds neither.
    virtual TcxClipboardData get() const = 0;
};

// The system clipboard (QGuiApplication::clipboard()).
class SystemClipboard final : public CellClipboard {
public:
    void put(const TcxClipboardData& data) override;
    TcxClipboardData get() const override;
};

}  // namespace gridmont::app
