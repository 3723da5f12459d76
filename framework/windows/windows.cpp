// framework windows
