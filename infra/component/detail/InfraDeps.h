// The base-library services the component framework stands on, gathered in
// one private header so the framework's sources include them from one place.
#pragma once

#include "infra/stub/Stub.h"

// Assertion in the library's manner: the expression text, the enclosing
// function's signature, the source file and the line; never returns.
#define VL_COMPONENT_ASSERT(expr) \
    ((expr) ? (void)0 : ::Zolva::Infra::assertFailed(#expr, __PRETTY_FUNCTION__, __FILE__, __LINE__))
