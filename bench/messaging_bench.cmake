# Packets per second through CNetWorkManager::SendPacket to a loopback sink against a
# raw blocking send loop of the same bytes, and the round-trip time of one packet.
add_executable(messaging_bench ${CMAKE_CURRENT_LIST_DIR}/messaging_bench.cpp)
target_link_libraries(messaging_bench PRIVATE messaging)
