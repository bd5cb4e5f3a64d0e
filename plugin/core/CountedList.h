// Counted list: a relocatable block that starts with a 16-bit element count
// and a 16-bit element size, followed by the elements. Appending grows the
// block by one element and counts it only when the growth succeeded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolbox/Memory.h"

namespace kivo {

inline constexpr std::size_t kCountedListHeader = 4;

// An empty list of elements of `elementSize` bytes; null when memory is short.
tb::Handle NewCountedList(std::size_t elementSize);

// 0 for a null or stale handle.
int CountedListCount(tb::Handle list);
// The count of a list the caller has locked.
int CountedListCount(const tb::HandleLock& lock);
std::size_t CountedListElementSize(tb::Handle list);

// Appends a copy of `element`; false (nothing appended) when the block cannot grow.
bool AppendCountedListElement(tb::Handle list, const void* element);

// Removes element `index` (from 0) by shifting the later ones down; an index
// out of range changes nothing.
void RemoveCountedListElement(tb::Handle list, int index);

// Empties a list whose elements are `elementSize` bytes; false (nothing
// changed) when the handle is not such a list.
bool ClearCountedList(tb::Handle list, std::size_t elementSize);

// Copies element `index` out of or into the list; false when out of range.
bool ReadCountedListElement(tb::Handle list, int index, void* element);
bool WriteCountedListElement(tb::Handle list, int index, const void* element);

// The address of element `index` (from 0) of a list the caller has locked;
// null when out of range.
const std::uint8_t* CountedListElement(const tb::HandleLock& lock, int index);

// The index of the first element whose 4-byte field at `keyOffset` holds
// `key`, copied into `element`; -1 when none matches. The list is locked once
// for the whole search.
int FindCountedListElement(tb::Handle list, std::size_t keyOffset, std::uint32_t key, void* element);

}  // namespace kivo
