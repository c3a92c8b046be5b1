// Performance data, as RegQueryValueEx hands it out for HKEY_PERFORMANCE_DATA: a PERF_DATA_BLOCK,
// then for each object a PERF_OBJECT_TYPE followed by its PERF_COUNTER_DEFINITIONs and its
// instances, each a PERF_INSTANCE_DEFINITION, its name in UTF-16 and a PERF_COUNTER_BLOCK with the
// counters' data. Every offset counts from the start of the structure that holds it; instances
// and counter blocks start on 8-byte boundaries.
#ifndef PLATFORM_WIN_PERF_DATA_H_
#define PLATFORM_WIN_PERF_DATA_H_

#include "platform/win/types.h"

namespace win {

struct PERF_DATA_BLOCK {
  WCHAR Signature[4];  // "PERF"
  DWORD LittleEndian;
  DWORD Version;
  DWORD Revision;
  DWORD TotalByteLength;
  DWORD HeaderLength;  // to the first object
  DWORD NumObjectTypes;
  LONG DefaultObject;
  SYSTEMTIME SystemTime;
  LARGE_INTEGER PerfTime;
  LARGE_INTEGER PerfFreq;
  LARGE_INTEGER PerfTime100nSec;
  DWORD SystemNameLength;  // bytes, terminator included
  DWORD SystemNameOffset;
};

struct PERF_OBJECT_TYPE {
  DWORD TotalByteLength;   // the object with its counters and instances
  DWORD DefinitionLength;  // to the first instance
  DWORD HeaderLength;      // to the first counter definition
  DWORD ObjectNameTitleIndex;
  DWORD ObjectNameTitle;
  DWORD ObjectHelpTitleIndex;
  DWORD ObjectHelpTitle;
  DWORD DetailLevel;
  DWORD NumCounters;
  LONG DefaultCounter;
  LONG NumInstances;  // PERF_NO_INSTANCES for an object without instances
  DWORD CodePage;     // 0: instance names in UTF-16
  LARGE_INTEGER PerfTime;
  LARGE_INTEGER PerfFreq;
};

struct PERF_COUNTER_DEFINITION {
  DWORD ByteLength;
  DWORD CounterNameTitleIndex;
  DWORD CounterNameTitle;
  DWORD CounterHelpTitleIndex;
  DWORD CounterHelpTitle;
  LONG DefaultScale;
  DWORD DetailLevel;
  DWORD CounterType;
  DWORD CounterSize;
  DWORD CounterOffset;  // in the instance's counter block
};

struct PERF_INSTANCE_DEFINITION {
  DWORD ByteLength;  // the definition and its name, to the counter block
  DWORD ParentObjectTitleIndex;
  DWORD ParentObjectInstance;
  LONG UniqueID;
  DWORD NameOffset;
  DWORD NameLength;  // bytes, terminator included
};

struct PERF_COUNTER_BLOCK {
  DWORD ByteLength;  // the block with the counters' data
};

static_assert(sizeof(PERF_DATA_BLOCK) == 88);
static_assert(sizeof(PERF_OBJECT_TYPE) == 64);
static_assert(sizeof(PERF_COUNTER_DEFINITION) == 40);
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == 24);

inline constexpr LONG PERF_NO_INSTANCES = -1;
inline constexpr LONG PERF_NO_UNIQUE_ID = -1;
inline constexpr DWORD PERF_DETAIL_NOVICE = 100;
inline constexpr DWORD PERF_COUNTER_RAWCOUNT = 0x00010000;
inline constexpr DWORD PERF_100NSEC_TIMER = 0x20510500;

}  // namespace win

#endif  // PLATFORM_WIN_PERF_DATA_H_
