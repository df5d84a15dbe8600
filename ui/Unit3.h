#pragma once

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class TVrWebLabel;

namespace Ui {
class TForm3;
}

// The Info window: the album's readme.nfo in a text box, and a link to the makers' site.
// Created hidden; closing it only hides it, keeping the text and anything typed into it.
class TForm3 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // The create hook, called once by start-up: reads readme.nfo from the working directory
    // into Memo1. On a read failure the lines read so far stay in Memo1 and the error
    // (hollow::ReadmeReadError) is passed on to the caller.
    void FormCreate();

    QPlainTextEdit* Memo1() const;
    TVrWebLabel* VrWebLabel1() const;

  private:
    std::unique_ptr<Ui::TForm3> ui_;
};
