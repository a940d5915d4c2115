#include "messaging/CObserverBase.h"

// Out of line, so that the class's virtual table and type information live in the
// library and are part of its exported interface.
CObserverBase::~CObserverBase() {}
