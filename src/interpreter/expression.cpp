// Placeholder until the evaluator lands.
#include "expression.h"
