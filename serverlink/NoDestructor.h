// Holds a T that is built in place on first use and never destroyed: for
// state of a DLL that its own threads may still hold at process exit, when
// tearing it down could hang or touch what is gone.
#pragma once

template <class T>
class NoDestructor {
public:
    NoDestructor() : value_() {}
    ~NoDestructor() {}
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    T& get() { return value_; }

private:
    union {
        T value_;
    };
};
