// A source of rows that a run makes in its own way instead of drawing its program's rows
// block by block: each row from a stream of its own (so the same row can be made again
// anywhere, as the tables of a data set refer to each other's rows), with what the row needs
// from other tables made first. Each thread that makes rows takes a cursor of its own.
//
//   auto cursor = source.NewCursor();
//   cursor->Start(firstRow);
//   const TRowState& row = cursor->Make(firstRow);   // row.Values(), row.Nulls()
#pragma once

#include <cstdint>
#include <memory>

class TRowState;

class TRowCursor {
 public:
  virtual ~TRowCursor() = default;
  // Prepares to make rows from AFirstRow on (1-based).
  virtual void Start(int64_t AFirstRow) = 0;
  // Makes row ARow; the state stays valid until the next call. Rows after Start come in
  // increasing order unless the source makes rows in any order.
  virtual const TRowState& Make(int64_t ARow) = 0;
};

class TRowSource {
 public:
  virtual ~TRowSource() = default;
  // False when a row depends on the rows before it (rotate lists used a varying number of
  // times): the rows are then made in order, by one thread, from the first row.
  virtual bool InAnyOrder() const = 0;
  virtual std::unique_ptr<TRowCursor> NewCursor() const = 0;
};
