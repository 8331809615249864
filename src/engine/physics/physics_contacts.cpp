// Contact tracking: one record per touching collider pair, threaded through two intrusive lists (one
// per collider) so that a collider leaving the world finds its pairs without a search, and a lookup
// walks only the shorter list. Records and events live in pools that stop growing once the scene has
// reached its size, so steady play allocates nothing here.
#include "engine/physics/physics_world.h"

namespace zarn {

int PhysicsWorld::FindRecord(Collider* a, Collider* b) const {
  Collider* s = a->_pairCount <= b->_pairCount ? a : b;
  Collider* other = s == a ? b : a;
  for (int r = s->_pairHead; r >= 0;) {
    const Record& rec = _records[r];
    int side = rec.c[0] == s ? 0 : 1;
    if (rec.c[1 - side] == other) return r;
    r = rec.next[side];
  }
  return -1;
}

int PhysicsWorld::NewRecord(Collider* a, Collider* b, bool trigger) {
  int r;
  if (_freeRecord >= 0) {
    r = _freeRecord;
    _freeRecord = _records[r].next[0];
  } else {
    r = static_cast<int>(_records.size());
    _records.emplace_back();
  }
  Record& rec = _records[r];
  rec.c[0] = a;
  rec.c[1] = b;
  rec.stamp = _step;
  rec.live = true;
  rec.trigger = trigger;
  rec.delivered = false;
  for (int s = 0; s < 2; ++s) {
    Collider* c = rec.c[s];
    rec.prev[s] = -1;
    rec.next[s] = c->_pairHead;
    if (c->_pairHead >= 0) {
      Record& head = _records[c->_pairHead];
      head.prev[head.c[0] == c ? 0 : 1] = r;
    }
    c->_pairHead = r;
    ++c->_pairCount;
  }
  ++_recordCount;
  return r;
}

void PhysicsWorld::FreeRecord(int r) {
  Record& rec = _records[r];
  for (int s = 0; s < 2; ++s) {
    Collider* c = rec.c[s];
    int p = rec.prev[s], n = rec.next[s];
    if (p >= 0) {
      Record& pr = _records[p];
      pr.next[pr.c[0] == c ? 0 : 1] = n;
    } else {
      c->_pairHead = n;
    }
    if (n >= 0) {
      Record& nr = _records[n];
      nr.prev[nr.c[0] == c ? 0 : 1] = p;
    }
    --c->_pairCount;
  }
  rec.live = false;
  rec.next[0] = _freeRecord;
  _freeRecord = r;
  --_recordCount;
}

void PhysicsWorld::Touch(Collider* a, Collider* b, bool trigger, const btManifoldPoint& pt, bool swapped) {
  int r = FindRecord(a, b);
  if (r >= 0) {
    _records[r].stamp = _step;
    return;
  }
  r = NewRecord(a, b, trigger);
  Event e;
  e.type = trigger ? Event::TriggerEnter : Event::CollisionEnter;
  e.record = r;
  e.a = a;
  e.b = b;
  e.point = FromBt(pt.getPositionWorldOnB());
  // Bullet's normal points from the manifold's second object toward its first.
  Vec3 n = FromBt(pt.m_normalWorldOnB);
  e.normal = swapped ? -n : n;
  _events.push_back(e);
}

void PhysicsWorld::ScanContacts() {
  const int count = _dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    btPersistentManifold* m = _dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* b0 = m->getBody0();
    const btCollisionObject* b1 = m->getBody1();
    // Both asleep or static: Bullet did not look at the pair, its records stand as they are.
    if (!b0->isActive() && !b1->isActive()) continue;
    auto* o0 = static_cast<PhysObject*>(b0->getUserPointer());
    auto* o1 = static_cast<PhysObject*>(b1->getUserPointer());
    if (!o0 || !o1) continue;
    const bool trigger = o0->kind == PhysObject::Kind::Trigger || o1->kind == PhysObject::Kind::Trigger;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      // A trigger counts only real overlap; points inside the breaking margin are near misses.
      if (trigger && pt.getDistance() >= 0) continue;
      Collider* c0 = o0->ColliderFor(pt.m_index0);
      Collider* c1 = o1->ColliderFor(pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      Touch(c0, c1, trigger, pt, false);
    }
  }
  SweepStale();
}

bool PhysicsWorld::Frozen(const Collider* c) const {
  const PhysObject* o = c->_object && c->_object->InWorld() ? c->_object.get()
                        : c->_body                          ? c->_body->_object.get()
                                                            : nullptr;
  if (!o || !o->InWorld()) return false;
  return !o->bt->isActive() && o->movedStep != _step;
}

void PhysicsWorld::SweepStale() {
  for (size_t r = 0; r < _records.size(); ++r) {
    Record& rec = _records[r];
    if (!rec.live || rec.stamp == _step) continue;
    if (Frozen(rec.c[0]) && Frozen(rec.c[1])) {
      rec.stamp = _step;
      continue;
    }
    if (rec.trigger && rec.delivered) {
      Event e;
      e.type = Event::TriggerExit;
      e.record = -1;
      e.a = rec.c[0];
      e.b = rec.c[1];
      _events.push_back(e);
    }
    FreeRecord(static_cast<int>(r));
  }
}

void PhysicsWorld::SendTrigger(Collider& receiver, Collider& other, bool enter) {
  auto send = [&](Node& n) {
    n.ForEachComponent([&](Component& c) {
      if (enter) {
        c.OnTriggerEnter(other);
      } else {
        c.OnTriggerExit(other);
      }
    });
  };
  Node& n = receiver.GetNode();
  Rigidbody* rb = receiver.AttachedRigidbody();
  send(n);
  if (rb && &rb->GetNode() != &n) send(rb->GetNode());
}

void PhysicsWorld::SendCollision(Collider& receiver, Collider& other, Vec3 point, Vec3 normal) {
  Collision col;
  col.collider = &other;
  col.rigidbody = other.AttachedRigidbody();
  col.node = &other.GetNode();
  col.point = point;
  col.normal = normal;
  Rigidbody* own = receiver.AttachedRigidbody();
  // Velocities from before the step: after it the solver has already stopped the bodies.
  auto velocity = [](Rigidbody* rb) {
    if (!rb || !rb->_object->InWorld()) return Vec3{};
    const PhysObject* o = rb->_object.get();
    return FromBt(o->Dynamic() ? o->preVelocity : o->bt->getLinearVelocity());
  };
  col.relativeVelocity = velocity(col.rigidbody) - velocity(own);
  Node& n = receiver.GetNode();
  n.ForEachComponent([&](Component& c) { c.OnCollisionEnter(col); });
  if (own && &own->GetNode() != &n)
    own->GetNode().ForEachComponent([&](Component& c) { c.OnCollisionEnter(col); });
}

void PhysicsWorld::DeliverEvents() {
  if (_delivering) return;
  _delivering = true;
  for (size_t i = 0; i < _events.size(); ++i) {
    const Event e = _events[i];
    Collider* a = e.a.Get();
    Collider* b = e.b.Get();
    if (!a || !b) continue;
    auto live = [&] {
      if (e.record < 0) return true;
      const Record& rec = _records[e.record];
      return rec.live && rec.c[0] == a && rec.c[1] == b;
    };
    switch (e.type) {
      case Event::TriggerEnter:
        // A callback may take either side out of the world (despawn): its exit is reported then,
        // and whatever was still queued for the pair is dropped.
        if (!live()) break;
        _records[e.record].delivered = true;
        SendTrigger(*a, *b, true);
        if (live() && e.b.Get() && e.a.Get()) SendTrigger(*b, *a, true);
        break;
      case Event::CollisionEnter:
        if (!live()) break;
        _records[e.record].delivered = true;
        SendCollision(*a, *b, e.point, e.normal);
        if (live() && e.b.Get() && e.a.Get()) SendCollision(*b, *a, e.point, -e.normal);
        break;
      case Event::TriggerExit:
        SendTrigger(*a, *b, false);
        if (e.a.Get() && e.b.Get()) SendTrigger(*b, *a, false);
        break;
    }
  }
  _events.clear();
  _delivering = false;
}

void PhysicsWorld::ReleaseContacts(Collider* c) {
  while (c->_pairHead >= 0) {
    int r = c->_pairHead;
    Record rec = _records[r];
    FreeRecord(r);
    if (!rec.trigger || !rec.delivered) continue;
    Collider* other = rec.c[0] == c ? rec.c[1] : rec.c[0];
    Ref<Collider> keepOther(other), keepSelf(c);
    SendTrigger(*other, *c, false);
    if (keepOther.Get() && keepSelf.Get()) SendTrigger(*c, *other, false);
  }
}

}  // namespace zarn
