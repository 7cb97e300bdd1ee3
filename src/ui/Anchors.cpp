/*
 * Keeps registered child widgets placed against chosen edges of their container. The constructor
 * installs this object as the container's event filter, and Add stores each widget's geometry at
 * that moment as its design rectangle. Each Resize of the container runs Apply, which shifts or
 * stretches those rectangles through Place by how much the container has grown over its design
 * size.
 */
#include "ui/Anchors.h"

#include <QEvent>

TAnchors::TAnchors(QWidget* AContainer, QSize ADesignSize)
    : QObject(AContainer), FContainer(AContainer), FDesignSize(ADesignSize) {
  AContainer->installEventFilter(this);
}

void TAnchors::Add(QWidget* AWidget, int AAnchors) {
  FItems.push_back({AWidget, AWidget->geometry(), AAnchors});
}

QRect TAnchors::Place(const QRect& ADesign, int AAnchors, int dx, int dy) {
  QRect r = ADesign;
  if (AAnchors & akRight) {
    if (AAnchors & akLeft)
      r.setWidth(r.width() + dx);
    else
      r.moveLeft(r.left() + dx);
  }
  if (AAnchors & akBottom) {
    if (AAnchors & akTop)
      r.setHeight(r.height() + dy);
    else
      r.moveTop(r.top() + dy);
  }
  return r;
}

void TAnchors::Apply() {
  const int dx = FContainer->width() - FDesignSize.width();
  const int dy = FContainer->height() - FDesignSize.height();
  for (const Item& item : FItems) {
    if (!item.widget) continue;
    QRect r = Place(item.design, item.anchors, dx, dy);
    // A size the anchors do not stretch stays as the widget has it now (a label that got
    // a longer text keeps its new width).
    if (!((item.anchors & akLeft) && (item.anchors & akRight))) r.setWidth(item.widget->width());
    if (!((item.anchors & akTop) && (item.anchors & akBottom))) r.setHeight(item.widget->height());
    // A right-only anchor keeps the right edge at design right + dx whatever the current width:
    // design 100..199, dx 50, width 120 gives left 200 + 50 - 120 = 130.
    if ((item.anchors & akRight) && !(item.anchors & akLeft))
      r.moveLeft(item.design.right() + 1 + dx - r.width());
    item.widget->setGeometry(r);
  }
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FContainer && event->type() == QEvent::Resize) Apply();
  return QObject::eventFilter(watched, event);
}
