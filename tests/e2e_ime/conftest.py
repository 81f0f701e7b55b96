
import ime_session


def pytest_report_header(config):
    return "velmora: %s; game: %s" % (ime_session.x11_session.VELMORA, ime_session.SDL_GAME)
