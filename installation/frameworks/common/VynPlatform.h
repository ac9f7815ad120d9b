/*
 * VynPlatform.h: the host's view of a Nexora device's network data, shared by the Brevik and
 * Tarvo frameworks: the scalar types of Kestrix C as the host keeps them, and the macros with
 * which the generated type headers lay out structures, unions and enumerations.
 *
 * Network data keeps the layout it has on the network on every host: a value of more than
 * one byte is an array of bytes, most significant byte first, and structures and unions
 * carry no padding. Bit fields are bytes with access macros (see VYN_GET_BITS).
 */
#if !defined(VYN_PLATFORM_H)
#define VYN_PLATFORM_H

typedef unsigned char VynByte;
typedef VynByte VynWord[2];                 /* two bytes, high byte first */
typedef VynByte VynBool;

#ifndef TRUE
#   define TRUE 1
#endif
#ifndef FALSE
#   define FALSE 0
#endif

/* The scalar types of Kestrix C. Its int is one byte, its long two. */
typedef signed char     kxsChar;
typedef unsigned char   kxuChar;
typedef signed char     kxsInt;
typedef unsigned char   kxuInt;
typedef VynByte         kxsLong[2];
typedef VynByte         kxuLong[2];
typedef VynByte         kxsQuad[4];
typedef VynByte         kxuQuad[4];
typedef VynByte         kxFloat[4];         /* IEEE 754 single precision, big-endian */
typedef VynByte         kxDouble[8];        /* IEEE 754 double precision, big-endian */

/* The value of a two-byte big-endian number, and how to store one. */
#define VYN_GET_WORD(w)         ((unsigned)((unsigned)(w)[0] << 8 | (unsigned)(w)[1]))
#define VYN_SET_WORD(w, v)      ((w)[0] = (VynByte)((unsigned)(v) >> 8 & 0xFFu), \
                                 (w)[1] = (VynByte)((unsigned)(v) & 0xFFu))

/*
 * Structures and unions of network data have no padding. A compiler that knows neither GNU
 * attributes nor another way to pack must be told to pack with 1 and pad with 0.
 */
#if defined(__GNUC__) || defined(__clang__)
#   define VYN_PACKED __attribute__((packed))
#else
#   define VYN_PACKED
#endif

/* typedef VYN_STRUCT_BEGIN(T) { members } VYN_STRUCT_END(T); and the same for unions. */
#define VYN_STRUCT_BEGIN(n)         struct
#define VYN_STRUCT_END(n)           VYN_PACKED n
#define VYN_UNION_BEGIN(n)          union
#define VYN_UNION_END(n)            VYN_PACKED n

/* A member that is itself a structure or union: VYN_STRUCT_NESTED_BEGIN(m) { } ..._END(m); */
#define VYN_STRUCT_NESTED_BEGIN(n)  struct
#define VYN_STRUCT_NESTED_END(n)    VYN_PACKED n
#define VYN_UNION_NESTED_BEGIN(n)   union
#define VYN_UNION_NESTED_END(n)     VYN_PACKED n

/* typedef VYN_ENUM_BEGIN(T) { enumerators } VYN_ENUM_END(T); */
#define VYN_ENUM_BEGIN(n)           enum
#define VYN_ENUM_END(n)             n

/*
 * Bit fields. For a field F the type header defines VYN_F_MASK, VYN_F_SHIFT and VYN_F_FIELD,
 * the byte member that holds it; VYN_GET_BITS(data, F) reads the field of a structure and
 * VYN_SET_BITS(data, F, v) stores v into it.
 */
#define VYN_GET_BITS(d, f)  ((unsigned)(((d).VYN_##f##_FIELD & VYN_##f##_MASK) >> VYN_##f##_SHIFT))
#define VYN_SET_BITS(d, f, v)                                                                   \
    ((d).VYN_##f##_FIELD = (VynByte)(((d).VYN_##f##_FIELD & ~VYN_##f##_MASK) |                  \
                                     (((unsigned)(v) << VYN_##f##_SHIFT) & VYN_##f##_MASK)))

#endif  /* defined(VYN_PLATFORM_H) */
