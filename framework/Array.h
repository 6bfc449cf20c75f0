// An ordered, growable array of plain records, copied in by value.
//
// How it grows: the first append into an empty array reserves room for exactly
// one record. When more room is needed, the capacity grows by one eighth of the
// current number of records, at least 4 and at most 1024 records, or straight
// to the needed count when that is larger; the records are copied over in
// order. RemoveAll releases the storage, so the next append starts at one again.
// The array is not synchronised: one thread uses it at a time.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
    static_assert(std::is_trivially_copyable_v<TYPE>, "CArray holds plain records only");

public:
    CArray() noexcept = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const noexcept { return m_nSize; }
    INT_PTR GetCount() const noexcept { return m_nSize; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }
    // Room reserved, in records; exposed so the growth rule can be checked.
    INT_PTR GetCapacity() const noexcept { return m_nMaxSize; }

    // Appends a copy of the record; returns its index.
    INT_PTR Add(ARG_TYPE newElement) {
        // Copy first: the argument may refer into our own storage.
        const TYPE copy = newElement;
        Reserve(m_nSize + 1);
        m_pData[m_nSize] = copy;
        return m_nSize++;
    }

    // Access by index; an index outside 0..GetSize()-1 throws std::invalid_argument.
    const TYPE& GetAt(INT_PTR index) const { return m_pData[Checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_pData[Checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return GetAt(index); }

    // Removes every record and releases the storage.
    void RemoveAll() noexcept {
        m_pData.reset();
        m_nSize = 0;
        m_nMaxSize = 0;
    }

private:
    INT_PTR Checked(INT_PTR index) const {
        if (index < 0 || index >= m_nSize) throw std::invalid_argument("CArray: index out of range");
        return index;
    }

    void Reserve(INT_PTR needed) {
        if (needed <= m_nMaxSize) return;
        INT_PTR newMax = needed;
        if (m_nMaxSize != 0) {
            const INT_PTR step = std::clamp<INT_PTR>(m_nSize / 8, 4, 1024);
            newMax = std::max(m_nMaxSize + step, needed);
        }
        auto data = std::make_unique_for_overwrite<TYPE[]>(static_cast<size_t>(newMax));
        if (m_nSize != 0) std::memcpy(data.get(), m_pData.get(), sizeof(TYPE) * static_cast<size_t>(m_nSize));
        m_pData = std::move(data);
        m_nMaxSize = newMax;
    }

    std::unique_ptr<TYPE[]> m_pData;
    INT_PTR m_nSize = 0;
    INT_PTR m_nMaxSize = 0;
};
