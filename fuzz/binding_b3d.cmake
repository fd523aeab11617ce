# The binding's reader joins the engine and the framework.
target_link_libraries(fuzz_binding_b3d PRIVATE binding)
