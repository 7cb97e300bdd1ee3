/*
 * Holds each thread's relation values in a thread-local pointer; a scope sets it and its
 * destructor restores the outer one.
 */
#include "generator/RelationTags.h"

namespace {
thread_local TRelationValues* gCurrentRelationValues = nullptr;
}  // namespace

TRelationValues* CurrentRelationValues() { return gCurrentRelationValues; }

TRelationScope::TRelationScope(TRelationValues& AValues) : FOuter(gCurrentRelationValues) {
  gCurrentRelationValues = &AValues;
}

TRelationScope::~TRelationScope() { gCurrentRelationValues = FOuter; }
