// A settings list that counts its name lookups and gives up after a budget, so a reader
// whose work follows a count in the file fails at once instead of running for minutes.
//
//   test_support::LookupBudgetList lst(1000);
//   lst.SetText(u"ColumnsN=2000000000\r\n...");   // then load from lst as usual
#pragma once

#include <stdexcept>

#include "containers/VHashedStringList.h"
#include "rtl/Strings.h"

namespace test_support {

class LookupBudgetList : public TVHashedStringList {
 public:
  explicit LookupBudgetList(int ABudget) : TVHashedStringList(256), FBudget(ABudget) {}
  int IndexOfName(const rtl::String& name) const override {
    if (++FLookups > FBudget) throw std::runtime_error("more lookups than the file has keys");
    return TVHashedStringList::IndexOfName(name);
  }

 private:
  int FBudget;
  mutable int FLookups = 0;
};

}  // namespace test_support
