#pragma once
// Whether the X server behind $DISPLAY lets a client draw OpenGL on a
// graphics processor (the DRI2 or DRI3 extension). A server without either
// (a virtual frame buffer, a remote display) leaves OpenGL to a software
// driver that the processor runs: loading it costs some 30 MB, and every
// frame it draws costs more than the web engine's own software compositing.
//
// Asked before the application object exists, on a connection of its own.

enum class DirectRendering { Offered, Absent, Unknown };

DirectRendering ProbeDirectRendering();

// On an X display without direct rendering, turns OpenGL off for the
// program (QT_XCB_GL_INTEGRATION=none) and draws web views with the software
// scene, unless the user chose either already. Call before the application
// object is made.
void AvoidSoftwareOpenGL();
