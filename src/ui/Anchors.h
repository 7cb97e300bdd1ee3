// TAnchors: keeps child widgets at fixed distances to the chosen edges of their container
// when it is resized, measured against the container's design size.
//
//   TAnchors anchors(form, QSize(1154, 715));
//   anchors.Add(memo, akLeft | akTop | akBottom);   // the memo grows with the height
#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

constexpr int akLeft = 1;
constexpr int akTop = 2;
constexpr int akRight = 4;
constexpr int akBottom = 8;

class TAnchors : public QObject {
 public:
  TAnchors(QWidget* AContainer, QSize ADesignSize);
  // Records the widget's current geometry as its design place.
  void Add(QWidget* AWidget, int AAnchors);
  // Places every registered widget for the container's current size.
  void Apply();

  // The place of a control with design rectangle ADesign in a container that grew by
  // (dx, dy) from its design size.
  static QRect Place(const QRect& ADesign, int AAnchors, int dx, int dy);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Item {
    QPointer<QWidget> widget;
    QRect design;
    int anchors;
  };
  QWidget* FContainer;
  QSize FDesignSize;
  std::vector<Item> FItems;
};
