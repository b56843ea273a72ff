#pragma once

// The process entry: makes the application and its controller and runs the main loop.
class QuillfenMain {
public:
    static int main(int argc, char** argv);
};
