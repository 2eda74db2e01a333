#pragma once

// Sets an observed field and emits its change signal, only when the value differs.
template <typename Object, typename T>
void assignChanged(Object *object, T &field, const T &value, void (Object::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(object->*changed)();
}
