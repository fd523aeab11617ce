# The binding's loader joins the engine and the framework; the headless context comes from EGL.
target_link_libraries(fuzz_glsl_loaders PRIVATE binding OpenGL::EGL GLEW::GLEW)
