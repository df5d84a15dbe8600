#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QWidget>

#include "PlayerController.h"
#include "PlayerSink.h"
#include "SoundLibrary.h"
#include "ui_Unit1.h"

// The main window: the skin cut to its outline, the song list, the song's details, the meters
// and the three command labels. Its controls are the named fields of its layout (Unit1.ui). It
// is the player's window onto the screen (the sink the player core writes into) and owns the
// player's controller over the sound library it is given.
class TForm1 : public QWidget, public Ui::TForm1, public hollow::PlayerSink {
    Q_OBJECT

  public:
    // Builds the layout: the outline is made and Timer1 armed here. Errors while building are
    // fatal to the program (the caller shows them and ends).
    explicit TForm1(hollow::SoundLibrary& sound, QWidget* parent = nullptr);
    // Runs FormDestroy while every control still exists.
    ~TForm1() override;

    // The creation hook: starts the sound library with this window's native handle. False when
    // the library refused to start; the program must then halt.
    bool FormCreate();
    // The destruction hook: releases the sound library. Runs once.
    void FormDestroy();

    hollow::PlayerController& Controller() { return controller_; }

    // The playback tick, run by Timer1 every 30 ms.
    void Timer1Timer();

    // Pointer handlers of the clickable labels and the skin.
    void Label1MouseMove();
    void Label2MouseMove();
    void Label3MouseMove();
    void Label4MouseMove();
    void Label5MouseMove();
    void Label6MouseMove();
    void Label7MouseMove();
    void Label8MouseMove();
    void Label9MouseMove();
    void Label10MouseMove();
    void lbl_closeMouseMove();
    void lbl_coverMouseMove();
    void lbl_infoMouseMove();
    void TransImage1MouseMove();
    void Label1Click();
    void Label2Click();
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void Label6Click();
    void Label7Click();
    void Label8Click();
    void Label9Click();
    void Label10Click();
    void lbl_closeClick();
    void lbl_coverClick();
    void lbl_infoClick();

    // Every clickable label back to silver, and presses become clicks (dragging off).
    void ResetHighlight();

    // hollow::PlayerSink
    std::string TitleCaption(int n) const override;
    void SetInfoCaption(hollow::InfoLabel label, const std::string& text) override;
    void SetSliderMax(std::int32_t value) override;
    void SetSliderPosition(std::int32_t value) override;
    void SetLeftLevel(std::int32_t value) override;
    void SetRightLevel(std::int32_t value) override;
    void SetSpectrumColumn(int column, std::int32_t value) override;

  protected:
    // Closing the main window asks the program to end; the window itself stays up until the
    // shutdown takes every window down.
    void closeEvent(QCloseEvent* event) override;

  private:
    void ConnectHandlers();
    TSkinLabel* TitleLabel(int n) const;
    void LightTitle(int n);
    void LightCommand(TSkinLabel* label);

    hollow::SoundLibrary& sound_;
    hollow::PlayerController controller_;
    bool destroyed_ = false;
};
