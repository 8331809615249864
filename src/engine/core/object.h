// Objects that others may hold while they are destroyed: nodes, components. Each object owns a
// slot in one process-wide table; a Ref<T> remembers the slot and its generation and reads empty once
// the object behind it is gone, so holders never see a dangling pointer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarn {

namespace detail {
bool IsAlive(uint32_t slot, uint32_t generation);
}

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  uint32_t Slot() const { return _slot; }
  uint32_t Generation() const { return _generation; }

 private:
  uint32_t _slot;
  uint32_t _generation;
};

/// Weak, generation-checked handle. Get() is nullptr once the target has been destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) {  // NOLINT(google-explicit-constructor): a Ref stands in for a pointer
    if (target) {
      const Object* o = target;
      _ptr = target;
      _slot = o->Slot();
      _generation = o->Generation();
    }
  }
  template <class U>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}  // NOLINT: upcast

  T* Get() const { return _ptr && detail::IsAlive(_slot, _generation) ? _ptr : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  void Reset() { *this = Ref(); }

 private:
  T* _ptr = nullptr;
  uint32_t _slot = 0;
  uint32_t _generation = 0;
};

}  // namespace zarn
