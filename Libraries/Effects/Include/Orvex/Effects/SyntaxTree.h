#pragma once
// Every node class of the shading-language syntax tree and its Module.

#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/Expressions.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/Statements.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
