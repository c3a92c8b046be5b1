// The time classes are exported by every deliverable that contains them.
#ifndef SHARED_TIME_TIME_EXPORT_H_
#define SHARED_TIME_TIME_EXPORT_H_

#define TALVORA_TIME_EXPORT __attribute__((visibility("default")))

#endif  // SHARED_TIME_TIME_EXPORT_H_
