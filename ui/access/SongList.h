#pragma once

#include <QAccessibleObject>
#include <QObject>

class TForm1;

namespace hollow {

// The ten song titles as one list, for assistive technology. The titles are labels of the main
// window itself with no widget grouping them (their places and stacking are the skin's): this
// object, a child of the window, stands for the group.
class SongList : public QObject {
    Q_OBJECT

  public:
    // The window's list, made if there is none yet. Only while the window is whole: interfaces
    // of the window and its titles make it as they are built.
    static SongList& of(TForm1& form);
    // The window's list if it has one; null once the window is being taken down.
    static SongList* find(QObject& form);

    TForm1& form() const;
    // Title label n (1..10), found by its layout name; null once it is gone.
    QObject* title(int n) const;

  private:
    explicit SongList(TForm1& form);
};

// The list's interface: named by the window's layout (its SongListName), holding the ten title
// items in the album's order, placed round them.
class SongListAccessible : public QAccessibleObject {
  public:
    explicit SongListAccessible(SongList* list);

    QAccessibleInterface* parent() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QWindow* window() const override;
    QRect rect() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override { return QAccessible::List; }
    QAccessible::State state() const override;

  private:
    SongList& list() const;
    TForm1& form() const;
};

}  // namespace hollow
