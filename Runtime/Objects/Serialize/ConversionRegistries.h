#pragma once
// The two registries of the converting read. Type conversions: for a (stored type name, wanted
// type name) pair, the function that reads the stored value and writes the wanted one. Field
// renames: for a (type name, current field name) pair, the names the field had before, so that
// old data still fills it. Both are filled during start-up and only read afterwards.
//   RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");

class ConvertingReadTransfer;

// Reads the current field's stored value and stores it converted into data; true when it did.
typedef bool (*ConversionFunction)(void* data, ConvertingReadTransfer& transfer);

// Adds or replaces the conversion of the pair.
void RegisterTypeConversion(const char* storedType, const char* wantedType, ConversionFunction function);
// Null when the pair has no conversion.
ConversionFunction FindTypeConversion(const char* storedType, const char* wantedType);

// The names must live as long as the process.
void RegisterFieldRename(const char* typeName, const char* formerName, const char* currentName);
// True when storedName is a former name of the field (typeName, currentName).
bool IsFormerFieldName(const char* typeName, const char* currentName, const char* storedName);

// The engine's conversions between the integer types, bool and the floating-point types, and the
// field renames of its classes; the registries are created and filled with them at runtime start.
void RegisterBuiltinTypeConversions();
void RegisterBuiltinFieldRenames();
