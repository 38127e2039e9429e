#pragma once

// How the library's value types are declared to Qt's meta-type system,
// beside each type's own declaration.
//
// LUMORA_DECLARE_STORED_METATYPE(Type, Tag) declares Type as a meta type
// whose recorded name is the macro argument's spelling (the stored name,
// written into streams). Tag is a C identifier naming the type.
//
// On Qt 6 a meta type has a record (QMetaTypeInterface) made wherever the
// type is first used, and with hidden symbols the library and every program
// would each make their own: a QVariant made in a program would then carry
// the program's record, which knows neither the stored name (Qt writes the
// compiler's spelling, "std::__cxx11::basic_string<char>") nor, possibly,
// the stream operators. So on Qt 6 the library holds the one record of each
// type and exports it (LUMORA_DEFINE_STORED_METATYPE in one of its sources),
// and the type's registration runs in the library too. On Qt 5 the registry
// goes by name and the plain declaration is all it takes.

#include "LumoraExport.h"

#include <QMetaType>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#define LUMORA_DECLARE_STORED_METATYPE(TYPE, TAG)                     \
    QT_DECL_METATYPE_EXTERN_TAGGED(TYPE, Lumora_##TAG, LUMORA_EXPORT) \
    extern template struct LUMORA_EXPORT QtPrivate::QMetaTypeInterfaceWrapper<TYPE>;
#define LUMORA_DEFINE_STORED_METATYPE(TYPE, TAG)       \
    QT_IMPL_METATYPE_EXTERN_TAGGED(TYPE, Lumora_##TAG) \
    template struct QtPrivate::QMetaTypeInterfaceWrapper<TYPE>;
#else
#define LUMORA_DECLARE_STORED_METATYPE(TYPE, TAG) Q_DECLARE_METATYPE(TYPE)
#define LUMORA_DEFINE_STORED_METATYPE(TYPE, TAG)
#endif
