// editions
