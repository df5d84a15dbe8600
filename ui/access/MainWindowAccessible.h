#pragma once

#include <QAccessibleWidget>
#include <QObject>
#include <QVector>

class TForm1;

namespace hollow {

// The main window as assistive technology sees it: a window named by its title, holding, in the
// order one reads the skin, the song list, the five song details, the spectrum, the two level
// meters, the position slider and the "Info", "Cover" and "Exit" buttons. The skin picture
// itself is decoration and is left out.
class MainWindowAccessible : public QAccessibleWidget {
  public:
    explicit MainWindowAccessible(TForm1* form);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

  private:
    QVector<QObject*> Controls() const;
};

}  // namespace hollow
