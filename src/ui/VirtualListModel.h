// TVirtualListModel: a list box model that holds only a count and asks for the texts of
// the items a view shows.
//
//   auto* model = new TVirtualListModel(listView);
//   model->OnData = [&](int index) { return names[index]; };
//   model->SetCount(names.Count());
#pragma once

#include <functional>

#include <QAbstractListModel>

#include "rtl/Strings.h"
#include "ui/QtText.h"

class TVirtualListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  std::function<rtl::String(int)> OnData;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : FCount;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || !OnData) return {};
    return QS(OnData(index.row()));
  }
  void SetCount(int count) {
    beginResetModel();
    FCount = count;
    endResetModel();
  }

 private:
  int FCount = 0;
};
