// The owning holders of the SDK.
//
//  smart_ptr    shared ownership through a ring of owning copies; the last
//               member of the ring deletes the object.
//  smart_array  the same for an array (deleted with delete[]).
//  auto_array   one owned array with an owner flag; assignment passes ownership.
//  Count_Ptr    shared ownership through a separate use count.
//  owner_ptr    one owned object with an owner flag; assignment passes ownership.
//
// None of them is thread-safe: holders sharing an object stay on one thread
// or under the lock of the structure that contains them.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------
class smart_obj {
 public:
  virtual ~smart_obj() = default;
};

template <class T>
class smart_ptr : public smart_obj {
 public:
  smart_ptr() = default;
  // owner: the holder (and its copies) delete p when the last one lets go.
  // Not owning: neither this holder nor any copy of it ever deletes p.
  explicit smart_ptr(T* p, bool owner = true) : m_p(p) {
    if (owner) m_next = m_prev = this;
  }
  smart_ptr(const smart_ptr& other) { Join(other); }
  smart_ptr& operator=(const smart_ptr& other) {
    if (this != &other) {
      Release();
      Join(other);
    }
    return *this;
  }
  ~smart_ptr() override { Release(); }

  // Lets go of the object: the last member of a ring deletes it.
  virtual void Release() {
    if (m_next != nullptr) {
      if (m_next == this) {
        delete m_p;
      } else {
        m_next->m_prev = m_prev;
        m_prev->m_next = m_next;
      }
      m_next = m_prev = nullptr;
    }
    m_p = nullptr;
  }
  // Releases the held object, then holds p.
  void Set(T* p, bool owner = true) {
    Release();
    m_p = p;
    if (owner) m_next = m_prev = this;
  }

  T* get() const { return m_p; }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  bool isNull() const { return m_p == nullptr; }
  explicit operator bool() const { return m_p != nullptr; }
  // Number of owning holders in the ring (0 when not owning).
  int GetRingSize() const {
    if (m_next == nullptr) return 0;
    int n = 1;
    for (const smart_ptr* h = m_next; h != this; h = h->m_next) ++n;
    return n;
  }

 private:
  // Joins other's ring directly in front of other.
  void Join(const smart_ptr& other) {
    m_p = other.m_p;
    if (other.m_next != nullptr) {
      auto& o = const_cast<smart_ptr&>(other);
      m_next = &o;
      m_prev = o.m_prev;
      o.m_prev->m_next = this;
      o.m_prev = this;
    }
  }

  T* m_p = nullptr;
  smart_ptr* m_next = nullptr;
  smart_ptr* m_prev = nullptr;
};

// ---------------------------------------------------------------------------
class smart_aobj {
 public:
  virtual ~smart_aobj() = default;
};

// An array held through a ring of owners. The array may be of a class derived
// from T (the game keeps an array of display planes as CPlaneBase): the holder
// remembers the real element type, so element access steps by the real
// element size and deletion runs delete[] on the real type.
template <class T>
class smart_array : public smart_aobj {
 public:
  smart_array() = default;
  template <class U>
  smart_array(U* array, int count) {
    Set(array, count);
  }
  smart_array(const smart_array& other) { Join(other); }
  smart_array& operator=(const smart_array& other) {
    if (this != &other) {
      Release();
      Join(other);
    }
    return *this;
  }
  ~smart_array() override { Release(); }

  // Holds an array made with new U[count], owning it (ring of one).
  template <class U>
  void Set(U* array, int count) {
    static_assert(std::is_convertible_v<U*, T*>, "element type must be T or derived from it");
    Release();
    if (array == nullptr) return;
    m_raw = array;
    m_size = sizeof(U);
    m_count = count;
    m_at = [](void* raw, std::size_t i) -> T* { return static_cast<U*>(raw) + i; };
    m_delete = [](void* raw) { delete[] static_cast<U*>(raw); };
    m_next = m_prev = this;
  }

  void Release() {
    if (m_next != nullptr) {
      if (m_next == this) {
        m_delete(m_raw);
      } else {
        m_next->m_prev = m_prev;
        m_prev->m_next = m_next;
      }
      m_next = m_prev = nullptr;
    }
    m_raw = nullptr;
    m_count = 0;
  }

  // Element i (no bounds check).
  T* at(int i) const { return m_raw ? m_at(m_raw, static_cast<std::size_t>(i)) : nullptr; }
  T& operator[](int i) const { return *at(i); }
  T* get() const { return at(0); }
  int size() const { return m_count; }
  int GetElementSize() const { return static_cast<int>(m_size); }
  bool isNull() const { return m_raw == nullptr; }

 private:
  void Join(const smart_array& other) {
    m_raw = other.m_raw;
    m_size = other.m_size;
    m_count = other.m_count;
    m_at = other.m_at;
    m_delete = other.m_delete;
    if (other.m_next != nullptr) {
      auto& o = const_cast<smart_array&>(other);
      m_next = &o;
      m_prev = o.m_prev;
      o.m_prev->m_next = this;
      o.m_prev = this;
    }
  }

  void* m_raw = nullptr;
  std::size_t m_size = 0;
  int m_count = 0;
  T* (*m_at)(void*, std::size_t) = nullptr;
  void (*m_delete)(void*) = nullptr;
  smart_array* m_next = nullptr;
  smart_array* m_prev = nullptr;
};

// ---------------------------------------------------------------------------
template <class T>
class auto_array {
 public:
  auto_array() = default;
  // Holds an array made with new T[n].
  explicit auto_array(T* array, bool owner = true) : m_p(array), m_owner(owner && array != nullptr) {}
  // Copying passes ownership, as assignment does.
  auto_array(auto_array& other) : m_p(other.m_p), m_owner(other.m_owner) { other.m_owner = false; }
  auto_array& operator=(auto_array& other) {
    if (this == &other) return *this;
    if (other.m_p == m_p) {
      // Two holders of one array: keep it, and own it when either did.
      m_owner = m_owner || other.m_owner;
      other.m_owner = false;
      return *this;
    }
    Release();
    m_p = other.m_p;
    m_owner = other.m_owner;
    other.m_owner = false;
    return *this;
  }
  virtual ~auto_array() { Release(); }

  void Release() {
    if (m_p != nullptr && m_owner) {
      delete[] m_p;
      m_owner = false;
    }
    m_p = nullptr;
  }
  // A new array of n elements, each constructed (value-initialised, so plain
  // types start at zero); the old array is released first.
  void Resize(std::size_t n) {
    T* fresh = new T[n]();
    Release();
    m_p = fresh;
    m_owner = true;
  }

  T* get() const { return m_p; }
  T& operator[](std::size_t i) const { return m_p[i]; }
  bool IsOwner() const { return m_owner; }
  bool isNull() const { return m_p == nullptr; }

 private:
  T* m_p = nullptr;
  bool m_owner = false;
};

// ---------------------------------------------------------------------------
template <class T>
class Count_Ptr {
 public:
  Count_Ptr() = default;
  // Takes p; its use count starts at 1 (no count for null).
  explicit Count_Ptr(T* p) : m_p(p), m_count(p != nullptr ? new int(1) : nullptr) {}
  Count_Ptr(const Count_Ptr& other) { Copy(other.m_p, other.m_count); }
  // A holder of a derived object shares its count with a holder of the base.
  template <class U>
  Count_Ptr(const Count_Ptr<U>& other) {
    Copy(other.Get(), other.CountCell());
  }
  Count_Ptr& operator=(const Count_Ptr& other) {
    // The same holder, or another holder of the same object: nothing changes.
    if (this == &other || (other.m_count == m_count && other.m_p == m_p)) return *this;
    // Take the other's object before letting go of ours: other may be owned
    // by our object.
    T* p = other.m_p;
    int* c = other.m_count;
    if (c != nullptr) ++*c;
    Release();
    m_p = p;
    m_count = c;
    return *this;
  }
  ~Count_Ptr() { Release(); }

  // Drops this holder's use; the last one frees the count cell first and then
  // deletes the object.
  void Release() {
    int* c = m_count;
    T* p = m_p;
    m_p = nullptr;
    m_count = nullptr;
    if (c != nullptr && --*c == 0) {
      delete c;
      delete p;
    }
  }

  T* Get() const { return m_p; }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  bool isNull() const { return m_p == nullptr; }
  explicit operator bool() const { return m_p != nullptr; }
  int GetRefCount() const { return m_count != nullptr ? *m_count : 0; }
  int* CountCell() const { return m_count; }

 private:
  void Copy(T* p, int* count) {
    m_p = p;
    m_count = count;
    if (m_count != nullptr) ++*m_count;
  }

  T* m_p = nullptr;
  int* m_count = nullptr;
};

// ---------------------------------------------------------------------------
template <class T>
class owner_ptr {
 public:
  owner_ptr() = default;
  explicit owner_ptr(T* p, bool owner = true) : m_owner(owner && p != nullptr), m_p(p) {}
  // Copying passes ownership, as assignment does.
  owner_ptr(owner_ptr& other) : m_owner(other.m_owner), m_p(other.m_p) { other.m_owner = false; }
  owner_ptr& operator=(owner_ptr& other) {
    if (this == &other) return *this;
    if (m_p == other.m_p) {
      m_owner = other.m_owner;
      other.m_owner = false;
      return *this;
    }
    if (m_owner && m_p != nullptr) delete m_p;
    m_owner = other.m_owner;
    m_p = other.m_p;
    other.m_owner = false;
    return *this;
  }
  ~owner_ptr() {
    if (m_owner && m_p != nullptr) delete m_p;
  }

  // Deletes the object when owned; the holder is empty afterwards.
  void Reset() {
    if (m_owner && m_p != nullptr) delete m_p;
    m_owner = false;
    m_p = nullptr;
  }
  // Deletes the held object when owned, then holds p.
  void Set(T* p, bool owner = true) {
    if (p != m_p) Reset();
    m_p = p;
    m_owner = owner && p != nullptr;
  }
  // Gives up the object without deleting it; the caller takes it over.
  T* Detach() {
    T* p = m_p;
    m_owner = false;
    m_p = nullptr;
    return p;
  }

  T* Get() const { return m_p; }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  bool IsOwner() const { return m_owner; }
  bool isNull() const { return m_p == nullptr; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  bool m_owner = false;
  T* m_p = nullptr;
};
