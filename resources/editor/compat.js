// Object.assign for script engines that lack it.
if (typeof Object.assign !== 'function') {
  Object.defineProperty(Object, 'assign', {
    value: function assign(target, sources) { // two parameters, as the engine's (its length)
      'use strict';
      if (target === null || target === undefined)
        throw new TypeError('Cannot convert undefined or null to object');
      var to = Object(target);
      for (var index = 1; index < arguments.length; index++) {
        var source = arguments[index];
        if (source !== null && source !== undefined) {
          for (var key in source) {
            if (Object.prototype.hasOwnProperty.call(source, key) &&
                Object.prototype.propertyIsEnumerable.call(source, key))
              to[key] = source[key];
          }
        }
      }
      return to;
    },
    writable: true,
    configurable: true
  });
}
