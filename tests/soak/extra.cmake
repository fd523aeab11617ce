# The soak's judge of memory trends, tested on made-up series without running the game.
target_link_libraries(test_soak PRIVATE soak_trend)
