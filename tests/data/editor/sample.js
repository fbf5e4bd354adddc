// A small sample file that `make run` opens.
function greet(name) {
  const text = 'Hello, ' + name + '!';
  console.log(text);
  return text;
}

greet('Zarnik');
