// The built-in functions and constants of the VBScript engine.
#pragma once

#include "languages/vbscript/value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo::vbscript {

class Callbacks;

struct BuiltinContext {
    explicit BuiltinContext(Callbacks &cb) : callbacks(cb) {}
    Callbacks &callbacks;
    float lastRandom = 0.0f;
    std::uint32_t seed = 0x50000;
    std::vector<std::weak_ptr<Object>> objects; // every object CreateObject made
    size_t sweepAt = 64;                         // when to drop the expired ones
};

// The function's number, or -1; minArgs/maxArgs give the accepted argument counts.
int builtinIndex(const QString &lower, int &minArgs, int &maxArgs);
QString builtinName(int index);
// vbCrLf, vbYesNo, ...: false for other names.
bool builtinConstant(const QString &lower, Value &out);
Value callBuiltin(BuiltinContext &context, int index, std::vector<Value> &args);

} // namespace velmo::vbscript
