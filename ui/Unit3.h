#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QPlainTextEdit;
class TVrWebLabel;

namespace Ui {
class TForm3;
}

// The Info window: the album's readme.nfo in a text box, and a link to the makers' site.
// Created hidden; closing it only hides it, keeping the text and anything typed into it.
// The readme is read at start-up, but the text box is built, with its font and the text, only
// when the window is first shown (or the box is asked for): a window nobody opened costs neither
// the font and style-sheet set-up on the way to the first sound nor their memory (about 1.7 MB).
class TForm3 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The create hook, called once by start-up: reads readme.nfo from the working directory
    // for Memo1. On a read failure the lines read so far are kept for Memo1 and the error
    // (hollow::ReadmeReadError) is passed on to the caller.
    void FormCreate();

    // The readme as FormCreate read it, its lines joined by line feeds; typing into the box does
    // not change it. Empty before FormCreate. Asking for it builds nothing.
    const QString& ReadmeText() const { return readmeText_; }

    // The text box, built now if it is not yet, with its font and the readme's text in place.
    QPlainTextEdit* Memo1();
    TVrWebLabel* VrWebLabel1() const;

    // Builds the text box before the window shows, so that it shows with it.
    void setVisible(bool visible) override;

  signals:
    // FormCreate has read the readme (all of it, or the lines before a read failure): `text` is
    // ReadmeText.
    void ReadmeRead(const QString& text);

  private:
    void PrepareMemo();
    void FillMemo();
    void FillMoreOfMemo();

    std::unique_ptr<Ui::TForm3> ui_;
    QPlainTextEdit* memo_ = nullptr;  // a child of the window once built
    QString readmeText_;
    bool textPending_ = false;  // read, not yet in the box
    qsizetype filled_ = 0;      // how much of readmeText_ the box has taken in
};
