// A main window with scripted dialogs, shown offscreen, and helpers for the
// workflows of the shell tests.
#pragma once

#include "ScriptedDialogs.h"

#include "app/TfrmMain.h"
#include "app/windows/TfrmXLPreview.h"
#include "platform/book/Book.h"

#include <QAction>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace gridmont::app::test {

// The book's load/save seam as a test double: save writes the sheet names,
// one a line, after a marker; load reads them back. It lets the workflows be
// tested apart from the BIFF8 reader and writer.
class RecordingFormat final : public IcxBookFormat {
public:
    int loads = 0;
    int saves = 0;
    BookLoadResult load(IcxSpreadSheetBook& book, std::span<const std::uint8_t> bytes,
                        const TcxProgressEvent&) override;
    void save(const IcxSpreadSheetBook& book, std::ostream& out, const TcxProgressEvent& progress) override;
};

class ShellFixture : public ::testing::Test {
protected:
    explicit ShellFixture(IcxBookFormat* format = nullptr);
    ~ShellFixture() override;

    QString tempPath(const QString& name) const { return dir.filePath(name); }
    bool shown(const char* item) const;
    bool barVisible(const char* name) const;
    TfrmXLPreview* preview() const { return window->state().preview; }
    TcxSpreadSheetBook& book() const { return preview()->book(); }
    // Lets deferred deletions and activations run.
    static void settle();
    // The texts of the messages shown so far, in order.
    QStringList messageTexts() const;
    static bool haveShared();
    static QString sharedFile(const char* name);

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingFormat recording;
    std::unique_ptr<TfrmMain> window;
};

}  // namespace gridmont::app::test
