#pragma once
// The live instances of one class, in creation order, for the parts that walk them all (the
// renderer its cameras and meshes, ray casts their colliders, the UI its canvases). An instance
// adds itself in its constructor and removes itself in its destructor, so the list never holds a
// dead pointer. Main thread only, like the objects in it.
#include <vector>

namespace engine {

template <class T> class LiveRegistry {
public:
    LiveRegistry() = delete;

    static void add(T* pItem) { _items().push_back(pItem); }
    static void remove(T* pItem) { std::erase(_items(), pItem); }
    static const std::vector<T*>& all() { return _items(); }

private:
    static std::vector<T*>& _items() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace engine
