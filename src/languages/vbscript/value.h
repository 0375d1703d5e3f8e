// The Variant of the VBScript engine and its conversions, and the engine's error table.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace velmo::vbscript {

// VarType numbers; Array is the engine's own tag (VarType reports 8204, an array of Variants).
enum class VT : std::uint8_t {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6, Date = 7,
    String = 8, Object = 9, Error = 10, Boolean = 11, Byte = 17, Array = 100,
    Missing = 101, // an argument left out between commas
};

struct ArrayData;
class Object;

struct Value {
    VT type = VT::Empty;
    union {
        std::int64_t i = 0; // Integer, Long, Byte, Boolean (-1/0)
        double d;           // Single, Double, Date (days since 30.12.1899)
    };
    QString s;
    std::shared_ptr<ArrayData> arr;
    std::shared_ptr<Object> obj; // null with type Object: Nothing

    Value() = default;
    static Value integer(std::int64_t v); // Integer, Long or Double, whichever holds v
    static Value longValue(std::int64_t v);
    static Value dbl(double v);
    static Value date(double v);
    static Value boolean(bool v);
    static Value text(QString v);
    static Value null();
    static Value object(std::shared_ptr<Object> o);

    bool isNumeric() const; // a number type, Boolean or Date
    bool isEmpty() const { return type == VT::Empty; }
    bool isNull() const { return type == VT::Null; }
};

struct ArrayData {
    std::vector<Value> items;
    std::vector<std::int32_t> upper; // upper bound per dimension; lower bounds are 0
    bool fixed = false;              // Dim a(3): ReDim refuses it
};

// A run-time error as thrown inside the engine; line and column are filled where it is caught.
struct VbError {
    int number = 0;
    QString description;
    int line = 0;
    int column = 0;
    bool stop = false; // a stop request: no On Error Resume Next catches it
    QString source;    // Err.Source; empty for the engine's own errors
};

// Longest text the engine builds (characters); longer ones are error 14.
constexpr qsizetype kMaxText = 64 * 1024 * 1024;

QString errorText(int number);
[[noreturn]] void raise(int number, const QString &detail = QString());

class Object {
public:
    virtual ~Object();
    virtual QString typeName() const = 0;
    // Reads (assign == nullptr) or sets a member; an empty name is the default member.
    // `name` is in lower case.
    virtual Value invoke(const QString &name, std::vector<Value> &args, const Value *assign) = 0;
    // For Each over the object; false when it is no collection.
    virtual bool enumerate(std::vector<Value> &) { return false; }
    // Lets go of the values it holds, so objects that hold each other are freed with the engine.
    virtual void dropContents() {}
};

// Conversions by VBScript's rules; they raise 13 (type mismatch), 94 (Null) or 6 (overflow).
double toDouble(const Value &v);
std::int64_t toLong(const Value &v);  // rounded half to even, 32-bit range
std::int64_t toInteger(const Value &v); // 16-bit range
bool toBool(const Value &v);
QString toText(const Value &v);
double toDate(const Value &v);
// A number from text: the locale's decimal sign or ".", optional sign and exponent, &H / &O.
bool parseNumber(const QString &text, double &out);
bool parseDate(const QString &text, double &out);
QString numberText(double v);
QString dateText(double v);
QString boolText(bool v);
// Comparison as the operators do it: -1, 0, 1, or 2 when either side is Null.
int compare(const Value &a, const Value &b, bool textCompare = false);
// Reduces Integer results to the smallest type that holds them, as arithmetic does.
Value numberResult(double v, VT hint);
int varType(const Value &v);
QString typeName(const Value &v);

} // namespace velmo::vbscript
