// Typical JDBC use of tdslite through jTDS: connect, DatabaseMetaData,
// common types in and out, PreparedStatement, CallableStatement with output
// parameters and return status, batches, transactions with rollback,
// identity, large text and image. Prints "PASS name" or "FAIL name: why"
// per check and exits 1 when any failed. Reads the server's port and the sa
// password from KIVO_PORT and KIVO_PASSWORD (tools/with-tdslite sets them).
import java.math.BigDecimal;
import java.sql.*;
import java.util.Arrays;

public final class ClientCheck {
    interface Check {
        void run(Connection c) throws Exception;
    }

    private static int failures = 0;

    public static void main(String[] args) throws Exception {
        Class.forName("net.sourceforge.jtds.jdbc.Driver");
        String url = "jdbc:jtds:sybase://127.0.0.1:" + System.getenv("KIVO_PORT") + "/master";
        Connection c;
        try {
            c = DriverManager.getConnection(url, "sa", System.getenv("KIVO_PASSWORD"));
            System.out.println("PASS connect");
        } catch (SQLException e) {
            System.out.println("FAIL connect: " + e.getMessage());
            System.exit(1);
            return;
        }
        check(c, "metadata", ClientCheck::metadata);
        check(c, "types", ClientCheck::types);
        check(c, "prepared-statement", ClientCheck::prepared);
        check(c, "callable-statement", ClientCheck::callable);
        check(c, "batch", ClientCheck::batch);
        check(c, "transaction-rollback", ClientCheck::rollback);
        check(c, "identity", ClientCheck::identity);
        check(c, "large-text-and-image", ClientCheck::large);
        check(c, "max-rows", ClientCheck::maxRows);
        c.close();
        System.exit(failures == 0 ? 0 : 1);
    }

    static void check(Connection c, String name, Check check) {
        try {
            if (!c.getAutoCommit()) c.setAutoCommit(true);
            check.run(c);
            System.out.println("PASS " + name);
        } catch (Throwable e) {
            ++failures;
            System.out.println("FAIL " + name + ": " + e);
        }
    }

    static void expect(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }

    static void exec(Connection c, String sql) throws SQLException {
        try (Statement s = c.createStatement()) {
            s.execute(sql);
        }
    }

    static void metadata(Connection c) throws Exception {
        DatabaseMetaData md = c.getMetaData();
        expect(md.getDatabaseProductName() != null, "product name");
        exec(c, "create table jd_meta (id int not null primary key, name varchar(20) null)");
        boolean found = false;
        try (ResultSet rs = md.getTables(null, null, "jd_meta", null)) {
            while (rs.next()) found |= "jd_meta".equalsIgnoreCase(rs.getString("TABLE_NAME"));
        }
        expect(found, "getTables lists jd_meta");
        int columns = 0;
        try (ResultSet rs = md.getColumns(null, null, "jd_meta", null)) {
            while (rs.next()) ++columns;
        }
        expect(columns == 2, "getColumns gives 2 columns, got " + columns);
    }

    static void types(Connection c) throws Exception {
        exec(c, "create table jd_types (i int null, s smallint null, t tinyint null, b bit not null, "
                + "r real null, f float null, m money null, d decimal(10,3) null, dt datetime null, "
                + "c char(5) null, v varchar(30) null, vb varbinary(8) null)");
        Timestamp when = Timestamp.valueOf("2001-02-03 04:05:06.0");
        try (PreparedStatement p = c.prepareStatement("insert jd_types values (?,?,?,?,?,?,?,?,?,?,?,?)")) {
            p.setInt(1, -7);
            p.setShort(2, (short) 300);
            p.setByte(3, (byte) 9);
            p.setBoolean(4, true);
            p.setFloat(5, 1.5f);
            p.setDouble(6, -2.25);
            p.setBigDecimal(7, new BigDecimal("12.3400"));
            p.setBigDecimal(8, new BigDecimal("-1.250"));
            p.setTimestamp(9, when);
            p.setString(10, "ab");
            p.setString(11, "hello");
            p.setBytes(12, new byte[] {1, 2, 3});
            p.executeUpdate();
            for (int i = 1; i <= 12; ++i) p.setNull(i, Types.NULL);
            p.setBoolean(4, false);
            p.executeUpdate();
        }
        try (Statement s = c.createStatement(); ResultSet rs = s.executeQuery("select * from jd_types order by b desc")) {
            expect(rs.next(), "first row");
            expect(rs.getInt(1) == -7, "int");
            expect(rs.getShort(2) == 300, "smallint");
            expect(rs.getByte(3) == 9, "tinyint");
            expect(rs.getBoolean(4), "bit");
            expect(rs.getFloat(5) == 1.5f, "real");
            expect(rs.getDouble(6) == -2.25, "float");
            expect(rs.getBigDecimal(7).compareTo(new BigDecimal("12.34")) == 0, "money " + rs.getBigDecimal(7));
            expect(rs.getBigDecimal(8).compareTo(new BigDecimal("-1.25")) == 0, "decimal " + rs.getBigDecimal(8));
            expect(when.equals(rs.getTimestamp(9)), "datetime " + rs.getTimestamp(9));
            expect(rs.getString(10).trim().equals("ab"), "char");
            expect("hello".equals(rs.getString(11)), "varchar");
            expect(Arrays.equals(new byte[] {1, 2, 3}, rs.getBytes(12)), "varbinary");
            expect(rs.next(), "second row");
            rs.getInt(1);
            expect(rs.wasNull(), "NULL int");
            expect(rs.getString(11) == null, "NULL varchar");
        }
    }

    static void prepared(Connection c) throws Exception {
        exec(c, "create table jd_people (name varchar(20), age int)");
        exec(c, "insert jd_people values ('ann', 30) insert jd_people values ('bob', 40)");
        try (PreparedStatement p = c.prepareStatement("select name from jd_people where age > ? and name <> ?")) {
            p.setInt(1, 35);
            p.setString(2, "zed");
            try (ResultSet rs = p.executeQuery()) {
                expect(rs.next() && "bob".equals(rs.getString(1)), "bob selected");
                expect(!rs.next(), "only bob");
            }
            ResultSetMetaData md = p.getMetaData();
            expect(md != null && md.getColumnCount() == 1, "metadata of a prepared select");
        }
    }

    static void callable(Connection c) throws Exception {
        exec(c, "create procedure jd_double @in int, @out int output as\n"
                + "  select @out = @in * 2\n  return 7");
        try (CallableStatement cs = c.prepareCall("{? = call jd_double(?, ?)}")) {
            cs.registerOutParameter(1, Types.INTEGER);
            cs.setInt(2, 21);
            cs.registerOutParameter(3, Types.INTEGER);
            cs.execute();
            expect(cs.getInt(3) == 42, "output parameter " + cs.getInt(3));
            expect(cs.getInt(1) == 7, "return status " + cs.getInt(1));
        }
    }

    static void batch(Connection c) throws Exception {
        exec(c, "create table jd_batch (n int)");
        try (PreparedStatement p = c.prepareStatement("insert jd_batch values (?)")) {
            for (int i = 1; i <= 3; ++i) {
                p.setInt(1, i);
                p.addBatch();
            }
            int[] counts = p.executeBatch();
            expect(counts.length == 3, "three counts");
        }
        try (Statement s = c.createStatement()) {
            s.addBatch("insert jd_batch values (10)");
            s.addBatch("delete jd_batch where n = 1");
            s.executeBatch();
            try (ResultSet rs = s.executeQuery("select sum(n) from jd_batch")) {
                expect(rs.next() && rs.getInt(1) == 15, "sum after batches");
            }
        }
    }

    static void rollback(Connection c) throws Exception {
        exec(c, "create table jd_tx (n int)");
        c.setAutoCommit(false);
        exec(c, "insert jd_tx values (1)");
        c.rollback();
        exec(c, "insert jd_tx values (2)");
        c.commit();
        c.setAutoCommit(true);
        try (Statement s = c.createStatement(); ResultSet rs = s.executeQuery("select count(*), sum(n) from jd_tx")) {
            expect(rs.next() && rs.getInt(1) == 1 && rs.getInt(2) == 2, "only the committed row stays");
        }
    }

    static void identity(Connection c) throws Exception {
        exec(c, "create table jd_ident (id numeric(10,0) identity, v varchar(5))");
        exec(c, "insert jd_ident (v) values ('a')");
        try (Statement s = c.createStatement()) {
            s.executeUpdate("insert jd_ident (v) values ('b')");
            try (ResultSet rs = s.executeQuery("select @@identity")) {
                expect(rs.next() && rs.getInt(1) == 2, "@@identity");
            }
        }
    }

    static void large(Connection c) throws Exception {
        exec(c, "create table jd_large (id int, t text null, i image null)");
        StringBuilder sb = new StringBuilder();
        while (sb.length() < 100000) sb.append("0123456789abcdef");
        String text = sb.toString();
        byte[] image = new byte[70000];
        for (int k = 0; k < image.length; ++k) image[k] = (byte) (k * 7);
        try (PreparedStatement p = c.prepareStatement("insert jd_large values (1, ?, ?)")) {
            p.setString(1, text);
            p.setBytes(2, image);
            p.executeUpdate();
        }
        exec(c, "set textsize 1000000");
        try (Statement s = c.createStatement(); ResultSet rs = s.executeQuery("select t, i from jd_large")) {
            expect(rs.next(), "a row");
            expect(text.equals(rs.getString(1)), "text round trip");
            expect(Arrays.equals(image, rs.getBytes(2)), "image round trip");
        }
    }

    static void maxRows(Connection c) throws Exception {
        try (Statement s = c.createStatement()) {
            s.setMaxRows(1);
            try (ResultSet rs = s.executeQuery("select name from jd_people order by name")) {
                expect(rs.next() && !rs.next(), "one row with setMaxRows(1)");
            }
        }
    }
}
