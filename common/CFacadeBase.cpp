#include "common/CFacadeBase.h"

// Defined out of line so that the class's virtual table and its special members live
// in this library and are part of its exported interface.

CFacadeBase::CFacadeBase() {}

CFacadeBase::CFacadeBase(const CFacadeBase&) {}

CFacadeBase& CFacadeBase::operator=(const CFacadeBase&) { return *this; }

CFacadeBase::~CFacadeBase() {}
